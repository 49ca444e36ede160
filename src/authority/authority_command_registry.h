#pragma once
// How other subsystems extend the authority editor window: one command
// registry for the window kind, filled once at start-up by the application
// (src/app/install_commands.cpp).  The window reaches every menu item, popup
// item, toolbar key and Ctrl key through a command id
// (authority_window_commands.h); the commands whose work belongs to another
// subsystem run the function registered under their id, over the window's
// context.  A command nobody registered says "<caption>尚不可用。".
#include "authority/authority_window_context.h"
#include "platform/command_registry.h"

using AuthorityCommands = CommandRegistry<AuthorityWindowContext>;
AuthorityCommands& AuthorityCommandRegistry();
