// Numbers as the window shows them, in the forms of the window's language (its thousands
// separator and decimal sign: "1,234,567" and "1.5 MB" in English, "1.234.567" and "1,5 MB" in
// German): byte counts in readable units or exact, offsets, and how far an entry is packed.
#pragma once

#include <QCoreApplication>
#include <QFontMetrics>
#include <QString>
#include <cstdint>

class TNumberTexts {
    Q_DECLARE_TR_FUNCTIONS(TNumberTexts)

  public:
    // A byte count in the largest unit that keeps it at 1 or more, one decimal below 10:
    // "512 bytes", "12 KB", "1.5 MB" (units of 1024).
    static QString ByteSize(uint64_t bytes);
    // The widest text ByteSize gives in this language ("1023 bytes").
    static QString WidestByteSize();
    // The exact count: "1,572,864 bytes".
    static QString ExactBytes(uint64_t bytes);
    // A count or offset with thousands separators.
    static QString Number(int64_t value);
    // Packed bytes as a share of the unpacked ones, in whole percent ("38%"); empty when there
    // are no unpacked bytes to compare with.
    static QString Ratio(uint64_t packed, uint64_t unpacked);
};

// The width of a column of numbers that shows its caption and its widest usual text whole.
int FittedColumnWidth(const QFontMetrics& metrics, const QString& caption, const QString& widest);
