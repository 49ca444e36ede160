#pragma once
// The update window (frmftp) as start-up sees it: a modal window that
// installs a waiting new version.  When it succeeds it deletes the setting
// "append" of "ConOnline\Version"; when it fails it leaves the setting; its
// cancel button ends the program (EndProgram).
//
// The update subsystem installs the real window with SetUpdateWindowFactory;
// tests install a fake.
#include <functional>
#include <memory>

class UpdateWindow {
public:
    virtual ~UpdateWindow() = default;
    // Shows the window modally and returns when it has closed.
    virtual void ShowModal() = 0;
};

using UpdateWindowFactory = std::function<std::unique_ptr<UpdateWindow>()>;

// Installs the factory; returns the previous one.
UpdateWindowFactory SetUpdateWindowFactory(UpdateWindowFactory factory);
// Creates the window through the installed factory; null when none is.
std::unique_ptr<UpdateWindow> CreateUpdateWindow();
