// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <memory>

class vekMainFrame;
class QWidget;

// The application: creates the program-wide objects in their fixed order, runs start-up and
// deletes them again at the end.
class vekApp : public QObject {
  Q_OBJECT
 public:
  vekApp();
  ~vekApp() override;

  // Start-up from the data service to "Ready.".
  void InitInstance();
  // Stops the data service.
  void TermInstance();
  vekMainFrame* Frame() const { return frame_.get(); }

  // The Preferences dialog runs modally from here; tests may replace it.
  using PreferencesRunner = void (*)(QWidget* parent);
  static void SetPreferencesRunner(PreferencesRunner runner);

 private:
  void BuildMainWindow();
  void ConnectCommands();
  void StartAutomaticFeatures();
  void StopLinks();
  std::unique_ptr<vekMainFrame> frame_;
  bool large_screen_ = true;
};

// The application object while it exists.
extern vekApp* the_app;
