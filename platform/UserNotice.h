#pragma once
// What the core has to tell the user goes through this interface: the status
// line of the main window and modal message boxes. The application installs an
// implementation on its windows; tests install one that records.

#include <string>

class TUserNotice {
public:
  virtual ~TUserNotice() = default;

  // UI thread only: the status line shows `text` at once.
  virtual void SetStatus(const std::string& text) = 0;
  // Any thread: `text` reaches the status line later, on the UI thread, in the
  // order of the calls. Transfer threads use this.
  virtual void PostStatus(const std::string& text) = 0;
  // UI thread only: a modal information box.
  virtual void ShowMessage(const std::string& text) = 0;
  // UI thread only: a modal Yes/No question; true for Yes.
  virtual bool Confirm(const std::string& text) = 0;
};

// The process-wide notice. Until one is installed, a notice that writes to
// standard error stands in (and answers No to every question).
TUserNotice& UserNotice();
// Installs `notice` (not owned) and returns the previous one; nullptr restores
// the standard-error notice.
TUserNotice* SetUserNotice(TUserNotice* notice);
