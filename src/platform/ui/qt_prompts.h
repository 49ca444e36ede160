/*
 * Asks the user through modal Qt dialogs, each call blocking until its dialog closes; the calls
 * that return an optional give nullopt on cancel.
 */
#pragma once
// The real dialogs behind UserPrompts.
#include "platform/user_prompts.h"

class QWidget;

class QtPrompts : public UserPrompts {
public:
    explicit QtPrompts(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    MsgResult MsgBox(const QString& text, int style = vbOKOnly, const QString& title = {}) override;
    std::optional<QString> InputBox(const QString& prompt, const QString& title = {},
                                    const QString& defaultText = {}) override;
    std::optional<QString> OpenFileName(const QString& title, const QString& filter,
                                        const QString& initialPath = {}) override;
    std::optional<QString> SaveFileName(const QString& title, const QString& filter, const QString& initialPath = {},
                                        QString* chosenFilter = nullptr) override;
    // Red is the lowest byte, then green, then blue: 0x0000FF is pure red.
    std::optional<quint32> ChooseColour(quint32 initial, const QString& title = {}) override;

private:
    // Not owned; while null, each dialog takes the window active at the time of the call.
    QWidget* m_parent = nullptr;
};
