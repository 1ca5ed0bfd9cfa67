#pragma once

#include <QString>

#include <optional>

class FunctionMap;

// Button assignments: the page's assignment texts become the device's button
// record (a code string of at least 15 items) written as one property.
namespace assignment {

// The nine texts of one assignment, in the order the page command passes them.
struct Request {
    QString version;
    QString taskIndex;
    QString mode;
    QString task;
    QString taskType;
    QString playCount;
    QString playDelay;
    QString playType;
    QString pointTo;
};

// Code of task for taskType (any case). An empty code means "clear the button";
// nullopt means the task cannot be encoded and nothing must be written.
std::optional<QString> encode(const QString& taskType, const QString& task, const FunctionMap& map);

// "0x02,<mod>,<key>,<key>" for a key combination such as Ctrl+C.
QString hotkeyCode(const QString& task, const FunctionMap& map);

// "n,Xlo,Xhi,Ylo,Yhi,0x00,0x00,0x00" for n|x|y; nullopt when it is not three
// numbers or a value does not fit 16 bits.
std::optional<QString> dpiCode(const QString& task);

// Most macro bytes one button's macro slot holds.
constexpr int kMacroSlotBytes = 200;

enum class Action { Write, Clear, Refuse };

// What to write for one assignment.
struct Record {
    Action action = Action::Refuse;
    QString bytes; // the byte list (Write and Clear)
    int count = 0; // its item count
};

Record buildRecord(const Request& request, const FunctionMap& map);

// The record that clears a button: fifteen 0x00 items.
QString clearRecord();

// The message shown for a written assignment (empty for an unknown play type),
// or for a failed one.
QString writtenMessage(const QString& playType, const QString& playCount, const QString& playDelay);
QString failedMessage();
QString clearedMessage(bool ok);

// Data of a multimedia/DPI property write; nullopt when data does not fit what
// length says it is (six hexadecimal digits, a 16-bit DPI step).
std::optional<QString> multimediaData(const QString& data, const QString& length);

} // namespace assignment
