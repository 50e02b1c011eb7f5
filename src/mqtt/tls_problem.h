// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// What is wrong with a broker's TLS certificate, found by a handshake of its own with the same
// trust (the CA file, else the system's) and the host name: "The certificate is self-signed, and
// untrusted". libmosquitto says only that TLS failed. Blocks for at most `limit_ms`; empty when
// the handshake succeeds or fails for another reason than the certificate.
std::string TlsCertificateProblem(const std::string& host, int port, const std::string& ca_file, int limit_ms);
