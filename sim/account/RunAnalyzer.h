// The account of a run, built from the event stream as it happens, in bounded memory.
#pragma once

#include "sim/account/Account.h"
#include "sim/events/Event.h"

#include <memory>

namespace sim {

class RunAnalyzer {
  public:
    RunAnalyzer(const Scenario& scenario, const World& world);
    ~RunAnalyzer();
    void OnEvent(const Event& event);
    Account Finish(); // the account, once the run has ended

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace sim
