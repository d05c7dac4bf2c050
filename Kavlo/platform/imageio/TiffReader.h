#pragma once

#include <QtGlobal>

// Reads the numbers of a TIFF structure in its byte order. Every read is checked against the
// size first, so no offset found in a file can make it read outside the data.
class TiffReader final
{
public:
    TiffReader(const uchar *data, qsizetype size, bool bigEndian)
        : m_data(data)
        , m_size(size)
        , m_bigEndian(bigEndian)
    { }

    // A reader for the TIFF header at the start of the data ("II*\0" or "MM\0*"); an invalid
    // reader (size 0) when there is none.
    static TiffReader forHeader(const uchar *data, qsizetype size)
    {
        if (!data || size < 8)
            return TiffReader(nullptr, 0, false);
        if (data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0)
            return TiffReader(data, size, false);
        if (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42)
            return TiffReader(data, size, true);
        return TiffReader(nullptr, 0, false);
    }

    bool isValid() const { return m_size > 0; }

    bool u16(qsizetype offset, quint32 *value) const
    {
        if (offset < 0 || offset + 2 > m_size)
            return false;
        const uchar *p = m_data + offset;
        *value = m_bigEndian ? quint32(p[0] << 8 | p[1]) : quint32(p[1] << 8 | p[0]);
        return true;
    }

    bool u32(qsizetype offset, quint32 *value) const
    {
        if (offset < 0 || offset + 4 > m_size)
            return false;
        const uchar *p = m_data + offset;
        *value = m_bigEndian
            ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
            : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
        return true;
    }

    // The value of a SHORT or LONG entry whose value fits in the entry.
    bool entryValue(qsizetype entry, quint32 *value) const
    {
        quint32 type = 0;
        if (!u16(entry + 2, &type))
            return false;
        return type == 3 ? u16(entry + 8, value) : u32(entry + 8, value);
    }

    const uchar *data() const { return m_data; }
    qsizetype size() const { return m_size; }

private:
    const uchar *m_data;
    qsizetype m_size;
    bool m_bigEndian;
};
