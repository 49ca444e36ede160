#pragma once
// Commands of the search window whose work belongs to other subsystems (the
// local temporary database, transfers of marked results, the local-records
// list) are connected by those subsystems: each registers a set-up once, at
// start-up, and every new search window runs the registered set-ups at the
// end of its construction.  A set-up connects the window's menu items and
// toolbar keys to its commands and enables the items it serves; items no
// set-up serves stay disabled.
#include <functional>

class frmqueryresult;

using SearchWindowSetup = std::function<void(frmqueryresult&)>;
void AddSearchWindowSetup(SearchWindowSetup setup);
// Runs every registered set-up on the window (the window's constructor).
void RunSearchWindowSetups(frmqueryresult& window);
