/*
 * Holds the process-wide prompt object and two implementations that need no window: one that
 * cancels or takes the default button, and one that replays queued answers. Prompts() gives the
 * current object and SetPrompts swaps it. A scripted prompt first records what it was asked, then
 * takes one answer from the front of the queue, with a default button or a cancel when none fits.
 */
#include "platform/user_prompts.h"

QString ProductTitle() { return QStringLiteral("Brelmio"); }

namespace {

class SilentPrompts : public UserPrompts {
public:
    MsgResult MsgBox(const QString&, int style, const QString&) override { return DefaultButtonOf(style); }
    std::optional<QString> InputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> OpenFileName(const QString&, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> SaveFileName(const QString&, const QString&, const QString&, QString*) override {
        return std::nullopt;
    }
    std::optional<quint32> ChooseColour(quint32, const QString&) override { return std::nullopt; }
};

SilentPrompts g_silent;
// Never null, so Prompts() can dereference it unchecked. It does not own its target: an installed
// object must be replaced through SetPrompts before it is destroyed.
UserPrompts* g_prompts = &g_silent;

QString shownTitle(const QString& title) { return title.isEmpty() ? ProductTitle() : title; }

}  // namespace

UserPrompts& Prompts() { return *g_prompts; }

UserPrompts* SetPrompts(UserPrompts* prompts) {
    UserPrompts* previous = g_prompts;
    g_prompts = prompts ? prompts : &g_silent;
    // The silent object is reported as null, and passing null back installs it again, so a caller
    // can save and restore the result without a special case.
    return previous == &g_silent ? nullptr : previous;
}

MsgResult DefaultButtonOf(int style) {
    // Rows are button sets, columns the default-button flag. A set with fewer than three buttons
    // repeats its last one. Style 260 (vbYesNo + vbDefaultButton2) gives row 4, column 1: vbNo.
    static const MsgResult buttons[6][3] = {
        {vbOK, vbOK, vbOK},          {vbOK, vbCancel, vbCancel}, {vbAbort, vbRetry, vbIgnore},
        {vbYes, vbNo, vbCancel},     {vbYes, vbNo, vbNo},        {vbRetry, vbCancel, vbCancel},
    };
    int set = style & 7;
    // Values 6 and 7 pass the mask but have no row; they count as OK-only.
    if (set > 5) set = 0;
    int def = (style & 768) >> 8;
    if (def > 2) def = 0;
    return buttons[set][def];
}

ScriptedPrompts& ScriptedPrompts::answer(MsgResult button) {
    Answer a;
    a.kind = Answer::Button;
    a.button = button;
    m_answers.push_back(a);
    return *this;
}

ScriptedPrompts& ScriptedPrompts::answerText(const QString& text) {
    Answer a;
    a.kind = Answer::Text;
    a.text = text;
    m_answers.push_back(a);
    return *this;
}

ScriptedPrompts& ScriptedPrompts::answerCancel() {
    Answer a;
    a.kind = Answer::Cancel;
    m_answers.push_back(a);
    return *this;
}

ScriptedPrompts& ScriptedPrompts::answerColour(quint32 colour) {
    Answer a;
    a.kind = Answer::Colour;
    a.colour = colour;
    m_answers.push_back(a);
    return *this;
}

std::optional<ScriptedPrompts::Answer> ScriptedPrompts::next() {
    if (m_answers.empty()) return std::nullopt;
    Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

MsgResult ScriptedPrompts::MsgBox(const QString& text, int style, const QString& title) {
    m_asked.append({AskedPrompt::Message, text, shownTitle(title), style, {}});
    auto a = next();
    if (!a) return DefaultButtonOf(style);
    // A queued cancel gives vbCancel even to a box without that button, such as vbYesNo.
    if (a->kind == Answer::Cancel) return (style & 7) == vbOKOnly ? vbOK : vbCancel;
    if (a->kind != Answer::Button) return DefaultButtonOf(style);
    return a->button;
}

std::optional<QString> ScriptedPrompts::InputBox(const QString& prompt, const QString& title,
                                                 const QString& defaultText) {
    m_asked.append({AskedPrompt::Input, prompt, shownTitle(title), 0, defaultText});
    auto a = next();
    // An answer of the wrong kind has already left the queue here, so it is not kept for a later
    // prompt.
    if (!a || a->kind != Answer::Text) return std::nullopt;
    return a->text;
}

std::optional<QString> ScriptedPrompts::OpenFileName(const QString& title, const QString& filter,
                                                     const QString&) {
    m_asked.append({AskedPrompt::OpenFile, title, shownTitle(title), 0, filter});
    auto a = next();
    if (!a || a->kind != Answer::Text) return std::nullopt;
    return a->text;
}

std::optional<QString> ScriptedPrompts::SaveFileName(const QString& title, const QString& filter,
                                                     const QString&, QString* chosenFilter) {
    m_asked.append({AskedPrompt::SaveFile, title, shownTitle(title), 0, filter});
    auto a = next();
    if (!a || a->kind != Answer::Text) return std::nullopt;
    // From "A (*.a);;B (*.b)" this stores "A (*.a)". On a cancel the caller's string stays
    // untouched.
    if (chosenFilter) *chosenFilter = filter.section(QStringLiteral(";;"), 0, 0);
    return a->text;
}

std::optional<quint32> ScriptedPrompts::ChooseColour(quint32 initial, const QString& title) {
    m_asked.append({AskedPrompt::Colour, title, shownTitle(title), 0, QString::number(initial)});
    auto a = next();
    if (!a || a->kind != Answer::Colour) return std::nullopt;
    return a->colour;
}

QStringList ScriptedPrompts::messages() const {
    QStringList out;
    for (const auto& p : m_asked)
        if (p.kind == AskedPrompt::Message) out << p.text;
    return out;
}

void ScriptedPrompts::clear() {
    // Unused answers go together with the records; whether the object is installed does not
    // change.
    m_asked.clear();
    m_answers.clear();
}
