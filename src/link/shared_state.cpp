#include "shared_state.h"

namespace lcr {

TLiPara gPara;
std::atomic<TsmThread*> gPortThread{nullptr};
std::mutex gPortLock;
std::atomic<bool> gPortIdle{false};
std::atomic<bool> gStopPolling{false};
std::atomic<bool> gHoldOn{false};
std::string gMainFunc;
std::string gSubFunc;
std::string gReadingUnit;
bool gNullOn = false;
bool gTolView = false;

void ResetSharedState() {
    gPara = TLiPara{};
    gPortThread = nullptr;
    gPortIdle = false;
    gStopPolling = false;
    gHoldOn = false;
    gMainFunc.clear();
    gSubFunc.clear();
    gReadingUnit.clear();
    gNullOn = false;
    gTolView = false;
}

}  // namespace lcr
