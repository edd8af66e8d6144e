// The speeds of play. Every speed runs the rules' one step per pass; a speed only changes how
// many passes make one shown frame and how many frames a second shows.
#pragma once
#include <cstdint>

enum class Speed : uint8_t { half, normal, double_speed, triple_speed };

struct SpeedKind {
    const char* mark;      // shown at the bottom left; "" at the normal speed, which shows nothing
    int passes_per_frame;  // passes of the rules per frame shown
    int frames_per_second;
};

const SpeedKind& speed_kind(Speed speed);
// F: 1x, 2x, 3x and round again; from half speed back to 1x.
Speed faster(Speed speed);
// The half-speed key: half speed from any other, 1x from half speed.
Speed toggled_half(Speed speed);
