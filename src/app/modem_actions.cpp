#include "app/modem_actions.h"

#include "links/modem.h"

bool CarrierDetected() { return the_modem && the_modem->CarrierDetect() == 1; }

void ModemHangUp() {
  if (the_modem) the_modem->HangUp();
}
