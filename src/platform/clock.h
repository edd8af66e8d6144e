// The frame clock: the only place the game waits. Tests install one that does not wait.
#pragma once
#include <cstdint>

class FrameClock {
public:
    virtual ~FrameClock() = default;
    virtual void start() = 0;
    // Waits so that successive calls come no faster than fps per second.
    virtual void tick(int fps) = 0;
    // Waits ms, or until a termination signal comes (termination_requested()).
    virtual void pause_ms(uint32_t ms) = 0;
    // Between two polls of a screen that only waits for a key (the credits): rests until an
    // event is queued.
    virtual void idle() = 0;
    // Rests until an event is queued or the time is up: a screen that changes only on input
    // (the main menu) leaves the machine alone in between.
    virtual void wait_for_events(uint32_t timeout_ms) { (void)timeout_ms; }
    // After a shown frame of a screen whose picture stands still (play without a wave): may
    // rest until an event is queued or, when longest is above 0, until that many passes' time
    // went by. Returns how many passes' time the rest took. The desktop's passes are cheap and
    // do not rest; a page's passes each wake the browser.
    virtual int rest(int fps, int longest) {
        (void)fps;
        (void)longest;
        return 0;
    }
    // Milliseconds since some fixed moment: what a message's few seconds are counted in, so
    // that they last as long at double speed.
    virtual uint64_t now_ms();
};

class SystemClock : public FrameClock {
public:
    void start() override;
    void tick(int fps) override;
    void pause_ms(uint32_t ms) override;
    void idle() override;
    void wait_for_events(uint32_t timeout_ms) override;
#ifdef __EMSCRIPTEN__
    int rest(int fps, int longest) override;
#endif

private:
    uint64_t last_tick_ = 0;
};

FrameClock& frame_clock();
// nullptr puts the system clock back.
void set_frame_clock(FrameClock* clock);
