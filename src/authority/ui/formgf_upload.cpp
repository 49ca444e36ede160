// The authority window's upload: the window's side of AuthorityUpload.
#include "authority/authority_upload.h"
#include "authority/ui/Formgf.h"
#include "search/notification_service.h"
#include "submission/ui/frmuploadstatus.h"

#include <QLabel>
#include <QTimer>

void Formgf::BuildUpload() {
    AuthorityUploadWindow window;
    window.askUploadOptions = [] {
        // The shared dialog, shown as it was left; its results are read after it closes.
        frmuploadstatus& dialog = frmuploadstatus::Instance();
        dialog.ShowModal();
        AuthorityUploadChoice choice;
        choice.ok = dialog.okflag;
        choice.editStatus = dialog.opbeditstatusflag;
        choice.languageFlag = dialog.opblanguageflag;
        return choice;
    };
    window.setStatusText = [this](int panel, const QString& text) {
        (panel == 1 ? statusPanel1 : statusPanel2)->setText(text);
    };
    window.notifications = RegisteredNotificationService();
    upload = new AuthorityUpload(*editor, std::move(window), nullptr, Timer1, this);
    ZClient1 = upload->ZClient1;
}

void Formgf::mnuSubmit_Click() { upload->Submit(); }
