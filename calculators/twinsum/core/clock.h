#pragma once

namespace twinsum {

// A local calendar date and time of day, as the date strip needs it.
struct LocalDateTime {
    int year = 2005;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The calculator asks its host for the time through this, so tests can fix it.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual LocalDateTime now() const = 0;
};

// The machine's local time.
class SystemClock final : public Clock {
  public:
    LocalDateTime now() const override;
};

// Day of the week counted from Sunday = 1 to Saturday = 7.
int weekday_from_sunday(int year, int month, int day);

} // namespace twinsum
