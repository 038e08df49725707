#pragma once
// A placed signature whose signer needs a code the signature does not carry:
// the drawing then holds an unauthorised signature.

#include "sign/sign_entity.h"
#include "sign/sign_library.h"
#include "sign/sign_services.h"
#include "support/host_sandbox.h"

#include <memory>

namespace plotrun {

inline void PlaceUnauthorisedSignature(cad::Database* db) {
    Sign_TheProvider().RegisterClasses();
    auto signer = std::make_unique<KX_Sign>();
    signer->SignerNumber = 3;
    signer->Name = L"Zhang";
    signer->Code = 1234;
    Sign_GlobalLibrary.Entries.push_back(std::move(signer));
    testsupport::appendEntity(
        db, new KX_Sign_Class(3, L"Zhang", {5}, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}));
}

} // namespace plotrun
