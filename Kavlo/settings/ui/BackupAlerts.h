#pragma once

#include "settings/BackupCenter.h"

// The questions and notices of a restore as message boxes, modal to the application.
class BackupAlerts final : public BackupPrompts
{
public:
    void confirmRestore(const QString &text, std::function<void(bool)> answer) override;
    void offerRestore(const QString &text, std::function<void(bool)> answer) override;
    void showFailure(const QString &message, const QString &detail) override;
};
