#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// The bytes of an image: a file mapped into memory (only the pages that are read are ever
// loaded; files of a few pages are simply read) or a byte array handed over by the caller.
// Copies share the same bytes.
class ImageBytes final
{
public:
    ImageBytes() = default;

    // Maps (or, when small, reads) a regular, non-empty file. Nothing when it cannot be opened,
    // mapped or read.
    static std::optional<ImageBytes> map(const QString &path);
    static ImageBytes fromByteArray(const QByteArray &bytes);

    const uchar *data() const { return m_data; }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    // The bytes from offset to offset + length, clipped to the data, copied.
    QByteArray copy(qsizetype offset, qsizetype length) const;
    // The same range without a copy: valid only while this object (or a copy of it) lives.
    QByteArray view(qsizetype offset, qsizetype length) const;

private:
    struct Mapping;

    std::shared_ptr<const Mapping> m_mapping;
    QByteArray m_bytes;
    const uchar *m_data = nullptr;
    qsizetype m_size = 0;
};
