#pragma once

#include "twinsum/core/clock.h"

namespace twinsum_test {

// A clock the test sets by hand.
class FakeClock final : public twinsum::Clock {
  public:
    explicit FakeClock(twinsum::LocalDateTime at = {2005, 11, 22, 14, 5, 9}) : at_(at) {}
    twinsum::LocalDateTime now() const override { return at_; }
    void set(twinsum::LocalDateTime at) { at_ = at; }

  private:
    twinsum::LocalDateTime at_;
};

} // namespace twinsum_test
