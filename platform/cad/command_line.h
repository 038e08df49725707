#pragma once
// The host's command line: what the host and the modules print, and what the person types.
//
// Output. Text is printed as on the host's command line: "\n" begins a new line, and a
// "\n" on a line that holds nothing yet adds no blank line. Every finished line goes to
// the sink (the host program's transcript) and is kept in the history that tests read.
// A prompt stays on its line until the answer is echoed after it.
//
// Input. The person's lines come from the installed UserInput (a script, the terminal, or
// a test). Besides the answers to prompts (a command name at "Command:", an empty line
// for Enter, "^C" for Esc, "x,y" or "x,y,z" for points, numbers, keywords, texts) a line
// may be one of these actions, which answer nothing and are not echoed:
//   @move X,Y[,Z]       the cursor moves to a point of the current UCS: input-point
//                       monitors draw, a running drag samples it
//   @key NAME           a key is pressed (down and up): window-message watchers see it
//   @hold NAME          a key is pressed and held down (watchers see the key-down)
//   @release NAME       a held key is let go
// Key names: enter, esc, space, tab, up, down, left, right, pgup, pgdn, home, end, del,
// f1 .. f12, a letter or a digit.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cad {

// Prints text on the command line (the host's print function).
void printMessage(const std::wstring& text);
// Ends the line that is being written so that a report of another kind can follow on its own
// line; a prompt that waits for the person's answer stays (the answer completes it), so the
// report comes before it.
void flushCommandLine();
// Writes a line of the host's own reports ("not told: ...") to the sink, on its own line.
void reportLine(const std::wstring& line);

// The sink of finished lines (null: lines are only kept in the history).
void setCommandLineSink(std::function<void(const std::wstring& line)> sink);
// Every line printed since the last clear, each followed by "\n", plus the unfinished one.
std::wstring commandLineText();
void clearCommandLineText();

// Where the person's lines come from.
class UserInput {
public:
    virtual ~UserInput() = default;
    // The next line, typed after the person saw the prompt (the unfinished text of the
    // command line); false when there is no more input.
    virtual bool readLine(const std::wstring& prompt, std::wstring& line) = 0;
    // Where the last line came from (for example "line 12"), for reports; may be empty.
    virtual std::wstring lastLineLabel() const { return {}; }
};

// Lines held in memory or read from a script file.
class ScriptInput : public UserInput {
public:
    explicit ScriptInput(std::vector<std::wstring> lines) : lines_(std::move(lines)) {}
    // A UTF-8 text file at a Linux path (a final line end is optional, "\r\n" is accepted);
    // null when it cannot be read.
    static std::shared_ptr<ScriptInput> fromFile(const std::string& linuxPath);
    bool readLine(const std::wstring& prompt, std::wstring& line) override;
    std::wstring lastLineLabel() const override;
    std::size_t remaining() const { return lines_.size() - next_; }

private:
    std::vector<std::wstring> lines_;
    std::size_t next_ = 0;
};

// Installs the person's input (null: nobody types; every prompt ends as Esc).
void setUserInput(std::shared_ptr<UserInput> input);
UserInput* userInput();

// Called whenever the host waits for the person: the host program offers its shown modeless
// dialogs to the scripted user and pumps window messages here.
void setIdleHook(std::function<void()> hook);

} // namespace cad
