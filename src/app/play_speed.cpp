#include "app/play_speed.h"

namespace {

// Half speed shows every pass at 30 frames a second: slower passes, never fewer steps per pass.
constexpr SpeedKind kinds[] = {
    {"½x", 1, 30},
    {"", 1, 60},
    {"2x", 2, 60},
    {"3x", 3, 60},
};

}  // namespace

const SpeedKind& speed_kind(Speed speed) { return kinds[static_cast<int>(speed)]; }

Speed faster(Speed speed) {
    switch (speed) {
        case Speed::normal: return Speed::double_speed;
        case Speed::double_speed: return Speed::triple_speed;
        default: return Speed::normal;
    }
}

Speed toggled_half(Speed speed) { return speed == Speed::half ? Speed::normal : Speed::half; }
