#include "objects/account.h"

QString Account::publicKeysConcat() const {
    if (!keyPairEd || !keyPairX) {
        return {};
    }
    return MyEcCrypt::concatPublicKeys(keyPairEd->publicKey(), keyPairX->publicKey());
}
