#include "app/modem_actions.h"

#include "links/modem.h"

// The line status and the hang-up arrive with the serial layer; until then no carrier is seen
// and hanging up only forgets the dial.
bool CarrierDetected() { return false; }

void ModemHangUp() {
  if (the_modem) the_modem->dialed = 0;
}
