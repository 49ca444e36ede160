#pragma once
// Every question and notice the program puts to the user goes through
// UserPrompts: message boxes, input boxes, file and colour dialogs.  Core code
// never touches a widget; the window layer installs the Qt implementation and
// tests install ScriptedPrompts, which answers from a script and records what
// was asked.
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

// Message-box style flags, combined by addition as in the classic API.
enum MsgStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

// The button the user pressed.
enum MsgResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

// Title used when a message box is shown without one of its own.
QString ProductTitle();  // "Brelmio"

class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // A message box.  `style` is a sum of MsgStyle values; an empty title
    // shows the product title.
    virtual MsgResult MsgBox(const QString& text, int style = vbOKOnly, const QString& title = {}) = 0;

    // An input box; nullopt when cancelled.
    virtual std::optional<QString> InputBox(const QString& prompt, const QString& title = {},
                                            const QString& defaultText = {}) = 0;

    // File dialogs.  `filter` uses Qt's form ("ISO 文件 (*.usu *.usl);;所有文件 (*)");
    // nullopt when cancelled.  SaveFileName asks nothing about an existing
    // file: whether to replace or append is the caller's question; when
    // `chosenFilter` is given it receives the filter the user picked.
    virtual std::optional<QString> OpenFileName(const QString& title, const QString& filter,
                                                const QString& initialPath = {}) = 0;
    virtual std::optional<QString> SaveFileName(const QString& title, const QString& filter,
                                                const QString& initialPath = {},
                                                QString* chosenFilter = nullptr) = 0;

    // Colour dialog; colours are 0x00BBGGRR (red in the low byte); nullopt when cancelled.
    virtual std::optional<quint32> ChooseColour(quint32 initial, const QString& title = {}) = 0;
};

// The process-wide prompts.  Until a window layer installs one, a silent
// implementation answers OK/default to everything (useful for command-line
// tools).  Returns the previous one; the caller keeps ownership.
UserPrompts& Prompts();
UserPrompts* SetPrompts(UserPrompts* prompts);

// Shortcut for Prompts().MsgBox(...).
inline MsgResult MsgBox(const QString& text, int style = vbOKOnly, const QString& title = {}) {
    return Prompts().MsgBox(text, style, title);
}

// What a scripted prompt was asked.
struct AskedPrompt {
    enum Kind { Message, Input, OpenFile, SaveFile, Colour } kind = Message;
    QString text;   // message text, input prompt or dialog title
    QString title;  // box title as shown (product title filled in)
    int style = 0;  // message style flags
    QString extra;  // filter of a file dialog, default of an input box
};

// Answers prompts from a queue, in order, and records every prompt.  When the
// queue is empty a message box gets its default button (the first button
// unless vbDefaultButton2/3), an input box and a file dialog are cancelled
// and a colour dialog is cancelled.
class ScriptedPrompts : public UserPrompts {
public:
    struct Answer {
        enum Kind { Button, Text, Cancel, Colour } kind = Button;
        MsgResult button = vbOK;
        QString text;
        quint32 colour = 0;
    };

    ScriptedPrompts& answer(MsgResult button);
    ScriptedPrompts& answerText(const QString& text);  // input box or file dialog
    ScriptedPrompts& answerCancel();
    ScriptedPrompts& answerColour(quint32 colour);

    MsgResult MsgBox(const QString& text, int style = vbOKOnly, const QString& title = {}) override;
    std::optional<QString> InputBox(const QString& prompt, const QString& title = {},
                                    const QString& defaultText = {}) override;
    std::optional<QString> OpenFileName(const QString& title, const QString& filter,
                                        const QString& initialPath = {}) override;
    // The chosen filter is the first of `filter`: a script answers a name.
    std::optional<QString> SaveFileName(const QString& title, const QString& filter,
                                        const QString& initialPath = {}, QString* chosenFilter = nullptr) override;
    std::optional<quint32> ChooseColour(quint32 initial, const QString& title = {}) override;

    const QList<AskedPrompt>& asked() const { return m_asked; }
    QStringList messages() const;  // texts of the message boxes, in order
    int pendingAnswers() const { return int(m_answers.size()); }
    void clear();

private:
    std::optional<Answer> next();
    QList<AskedPrompt> m_asked;
    std::deque<Answer> m_answers;
};

// Installs a ScriptedPrompts for the lifetime of the object.
class ScopedScriptedPrompts : public ScriptedPrompts {
public:
    ScopedScriptedPrompts() { m_previous = SetPrompts(this); }
    ~ScopedScriptedPrompts() override { SetPrompts(m_previous); }
    ScopedScriptedPrompts(const ScopedScriptedPrompts&) = delete;
    ScopedScriptedPrompts& operator=(const ScopedScriptedPrompts&) = delete;

private:
    UserPrompts* m_previous = nullptr;
};

// The first button of a message style and the button a default flag picks.
MsgResult DefaultButtonOf(int style);
