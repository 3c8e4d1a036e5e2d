/*
 * Turns byte counts, offsets and ratios into display texts, and measures how wide a column must be
 * to show them. Nothing is stored between calls.
 */
#include "ui/Numbertexts.h"

#include <algorithm>
#include <iterator>

#include "ui/Translations.h"

QString TNumberTexts::ByteSize(uint64_t bytes) {
    if (bytes < 1024) {
        return bytes == 1 ? tr("1 byte") : tr("%1 bytes").arg(static_cast<qulonglong>(bytes));
    }
    const QString units[] = {tr("KB"), tr("MB"), tr("GB"), tr("TB"), tr("PB"), tr("EB")};
    double value = static_cast<double>(bytes) / 1024;
    size_t unit = 0;
    // 1,572,864 bytes start as 1536 KB and become 1.5 MB. The units reach far enough for 64 bits:
    // the largest count is about 16 EB.
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    // 9.96 KB rounds up to "10.0 KB": from there on without decimals.
    const int decimals = value < 9.95 ? 1 : 0;
    return WindowLocale().toString(value, 'f', decimals) + QChar(' ') + units[unit];
}

QString TNumberTexts::WidestByteSize() {
    // Four digits and the longest unit's name.
    return ByteSize(1023);
}

QString TNumberTexts::ExactBytes(uint64_t bytes) {
    return bytes == 1 ? tr("1 byte")
                      : tr("%1 bytes").arg(WindowLocale().toString(static_cast<qulonglong>(bytes)));
}

QString TNumberTexts::Number(int64_t value) {
    return WindowLocale().toString(static_cast<qlonglong>(value));
}

QString TNumberTexts::Ratio(uint64_t packed, uint64_t unpacked) {
    if (unpacked == 0) return QString();
    const double percent = 100.0 * static_cast<double>(packed) / static_cast<double>(unpacked);
    // Only %1 is replaced; the last % is literal. 384 of 1000 bytes gives 38%, and packed data
    // larger than the unpacked gives more than 100.
    return tr("%1%").arg(WindowLocale().toString(percent, 'f', 0));
}

// The wider text decides: a caption of 80 pixels, a widest value of 70 and 14 for the two zeros
// give 94.
int FittedColumnWidth(const QFontMetrics& metrics, const QString& caption, const QString& widest) {
    // Room for the cell's margins and the header's sort indicator.
    return std::max(metrics.horizontalAdvance(caption), metrics.horizontalAdvance(widest)) +
           metrics.horizontalAdvance(QStringLiteral("00"));
}
