// Placeholder until the serial layer lands: the port can be made and destroyed.
#include "links/port.h"

class vekSerial {};

vekPort::vekPort(int com_port, long baud, int data, int stop, char parity, int hand_shake)
    : com_port(com_port), baud(baud), data(data), stop(stop), parity(parity), hand_shake(hand_shake) {}
vekPort::~vekPort() = default;
