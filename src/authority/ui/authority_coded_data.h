#pragma once
// 修改 / 编辑(&E) of the authority window (mnueditedit, pop_edit): the
// coded-data editor of the cataloguing aids on the selected MARC 21
// authority 008; the edited value goes into record, grid and strip.  The
// application registers it under "mnueditedit" (src/app/install_commands.cpp).
class AuthorityWindowContext;

void EditAuthorityCodedData(AuthorityWindowContext& w);
