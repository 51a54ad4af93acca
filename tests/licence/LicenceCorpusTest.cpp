// Every input of the fuzz corpus through the same checks as the fuzz target, built
// with the regular compiler, so that what the fuzzer once found stays fixed.
#include "licence/fuzz/LicenceFuzzCheck.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(TLicenceCorpus, EveryCorpusInputPassesTheFuzzChecks) {
    const QDir corpus(QStringLiteral(ZUD_LICENCE_CORPUS_DIR));
    const QStringList names = corpus.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty()) << "no corpus in " << ZUD_LICENCE_CORPUS_DIR;
    for (const QString& name : names) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(CheckLicenceInput(file.readAll(), QString()).toStdString(), "") << name.toStdString();
    }
}
