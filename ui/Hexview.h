// The bytes of an entry of any size as lines of offset, hex and characters. The view holds only
// the bytes around the lines on screen and asks for others (NeedBytes) as it scrolls.
#pragma once

#include <QAbstractScrollArea>
#include <cstdint>
#include <string>
#include <vector>

// One line: "0000001A0  48 65 6C 6C 6F 00 ...  Hello." with bytes (at most 16) from offset;
// the characters column shows printable ASCII and "." for every other byte.
std::string FormatHexLine(uint64_t offset, const uint8_t* bytes, size_t count);
// An offset as typed: decimal ("4096"), or hexadecimal with "0x" or "$" in front or "h" after
// ("0x1000", "1000h"). False for anything else or a value past 2^63.
bool ParseOffset(const std::string& text, uint64_t* offset);
// Bytes as typed in hexadecimal: two or more pairs of hex digits apart ("4D 5A 90"). False for
// anything else (then the text is searched as itself).
bool ParseHexBytes(const std::string& text, std::string* bytes);

class THexView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    static constexpr int kBytesPerLine = 16;

    explicit THexView(QWidget* parent = nullptr);

    // A new entry of size bytes: nothing is held, the view goes to its start.
    void SetSize(uint64_t size);
    uint64_t Size() const { return size; }
    // The bytes asked for with NeedBytes (those of an older request are taken too when they
    // are of the same entry: the caller drops those of another one).
    void SetBytes(uint64_t offset, std::vector<uint8_t> bytes);
    // The bytes at offset could not be read: the view shows why instead of them.
    void SetFailure(const QString& reason);
    // Scrolls so that offset's line is on top, and marks length bytes from it (at least one;
    // false when offset is past the end).
    bool GoTo(uint64_t offset, uint64_t length = 1);
    // The first marked byte, -1 when none, and how many are marked.
    int64_t Marked() const { return marked; }
    uint64_t MarkedLength() const { return marked >= 0 ? markedLength : 0; }
    // The first and the end offsets of the lines on screen.
    uint64_t FirstShown() const;
    uint64_t EndShown() const;
    // What the view holds and whether it has every byte on screen.
    bool HasShownBytes() const;

  signals:
    // The view needs bytes [offset, offset + size) of the entry.
    void NeedBytes(uint64_t offset, size_t size);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int LineHeight() const;
    int VisibleLines() const;
    void UpdateScrollRange();
    void RequestShown();

    uint64_t size = 0;
    uint64_t heldOffset = 0;
    std::vector<uint8_t> held;
    uint64_t askedOffset = 0;
    size_t askedSize = 0;
    bool asked = false;
    QString failure;
    int64_t marked = -1;
    uint64_t markedLength = 1;
};
