#include "ui/Safeopen.h"

#include <QCoreApplication>
#include <QString>

#include "jobs/Runnable.h"

std::string ReasonNotToOpen(const std::string& name, const std::string& path) {
    const twJobs::RunVerdict verdict = twJobs::JudgeRunnableFile(name, path);
    const auto text = [](const char* phrase) {
        return QCoreApplication::translate("Safeopen", phrase).toStdString();
    };
    switch (verdict.content) {
        case twJobs::RunnableContent::None:
            return std::string();
        case twJobs::RunnableContent::Extension:
            return QCoreApplication::translate("Safeopen",
                                               "files of type .%1 run or install code when opened")
                .arg(QString::fromStdString(verdict.extension))
                .toStdString();
        case twJobs::RunnableContent::Program:
            return text(QT_TRANSLATE_NOOP("Safeopen", "it is a program"));
        case twJobs::RunnableContent::Script:
            return text(QT_TRANSLATE_NOOP("Safeopen", "it is a script (its first line is #!)"));
        case twJobs::RunnableContent::DesktopEntry:
            return text(QT_TRANSLATE_NOOP("Safeopen", "it is a desktop entry"));
        case twJobs::RunnableContent::Shortcut:
            return text(QT_TRANSLATE_NOOP("Safeopen", "it is a shortcut"));
        case twJobs::RunnableContent::Package:
            return text(QT_TRANSLATE_NOOP("Safeopen", "it is a software package"));
    }
    return std::string();
}
