#pragma once

// What the frame's close question needs of the modem and the line.
bool CarrierDetected();
void ModemHangUp();
