// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class vekMainFrame;

// The Instrument menu's Poll Serial and TCP Connect commands. The runs go on the line's thread;
// found instruments get their windows as they answer.

// A polling run over a list of addresses ended by -1.
void RunPolling(vekMainFrame* frame, const std::vector<int>& list);
// Ends the polling run under way after the address being asked.
void CancelPolling();
void CmPollAll(vekMainFrame* frame);
void CmPollConfig(vekMainFrame* frame);
void CmSetConfig(vekMainFrame* frame);
void CmEditConfig();
void CmTcpConnect(vekMainFrame* frame);
void CmIpAddresses();

// Edit Config's text into a polling list: tokens read as decimals (a token that is not one is
// skipped with a warning), at most 99; a list with nothing read is the built-in default list;
// entries below -1 and later duplicates removed. An empty text leaves the list as it is, or
// gives the default list when there was none.
void ParsePollingText(const std::string& text, std::array<int32_t, 100>& list);
// The list as Edit Config shows it.
std::string PollingListText(const std::array<int32_t, 100>& list);

void ConnectPollingCommands(vekMainFrame* frame);
