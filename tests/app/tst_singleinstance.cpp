#include "support/testmain.h"

class TestSingleInstance : public QObject
{
    Q_OBJECT
};

ZIRKO_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
