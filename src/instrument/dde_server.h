#pragma once

// The data service: created at start-up with the service "VEK" and its "System" topic, stopped at
// the end. Its items and transport come with the data-service work.
class TDDEServer {
 public:
  static void Start();
  static void Stop();
  static bool Running();
};
