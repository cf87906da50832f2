/*
 * Puts reading the date and time behind one interface, so that code holding a Clock also works
 * with a fixed time.
 */
#pragma once
// Local date and time; tests use a fixed clock.
namespace kelp {

// The defaults give midnight on 1 January 1980, where DOS dates begin.
struct DateTime {
    int year = 1980;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
};

class SystemClock : public Clock {
public:
    DateTime now() const override;
};

class FixedClock : public Clock {
public:
    explicit FixedClock(DateTime time = {}) : time_(time) {}
    DateTime now() const override { return time_; }
    void set(DateTime time) { time_ = time; }

private:
    DateTime time_;
};

}  // namespace kelp
