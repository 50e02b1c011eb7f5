#include "base/run_state.h"

bool polling_flag = false;
bool dialing_flag = false;
uint8_t cancel_request = 0;
