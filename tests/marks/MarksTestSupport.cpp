#include "MarksTestSupport.h"

namespace {

std::mutex &captureMutex()
{
    static std::mutex mutex;
    return mutex;
}

QStringList &captured()
{
    static QStringList messages;
    return messages;
}

void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QByteArray(context.category) != "com.morvek.kavlo.archivos")
        return;
    std::lock_guard lock(captureMutex());
    captured().append(message);
}

} // namespace

LogCapture::LogCapture()
{
    {
        std::lock_guard lock(captureMutex());
        captured().clear();
    }
    m_previous = qInstallMessageHandler(&capture);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
}

QStringList LogCapture::messages() const
{
    std::lock_guard lock(captureMutex());
    return captured();
}
