// KLFProperties.cpp — published properties through component streaming and by name.
#include "KLFProperties.h"

#include "KLFCommon.h"
#include "rtl/KLComponentStream.h"
#include "rtl/KLStreams.h"

// Carries the published properties of an object to and from three forms: a hex component stream
// for storage, single values looked up by name, and a text dump. Saving and loading mirror each
// other, with TWriter and TReader working on a byte stream that is kept as hex. The by-name
// functions share one lookup and answer false, rather than raise, when the property is missing, of
// another kind or without the accessor needed.
std::string KLFSavePublished(const TPersistent& Instance) {
    TMemoryStream S;
    {
        // The inner block ends the writer's life before the stream's size and memory are read.
        TWriter W(S);
        W.WriteObject(Instance);
    }
    if (S.Size() <= 1) return std::string();  // only the end of the list
    return KLFBinaryToHex(std::string_view(reinterpret_cast<const char*>(S.Memory()), size_t(S.Size())));
}

void KLFLoadPublished(TPersistent& Instance, std::string_view Hex) {
    std::string Bytes = KLFHexToBinary(Hex);
    TKLReadOnlyStream S(Bytes.data(), int64_t(Bytes.size()));
    // Callers see one exception type: an EKalamosError passes unchanged, and another Exception is
    // turned into one that keeps its message.
    try {
        TReader R(S);
        R.ReadProperties(Instance);
    } catch (const EKalamosError&) {
        throw;
    } catch (const Exception& E) {
        KLFError("bad properties: " + UnicodeToUTF8(E.Message()));
    }
}

namespace {
const TKLPropInfo* Find(const TPersistent& Instance, std::string_view Name) {
    return Instance.ClassType()->FindProperty(UTF8ToUnicode(Name));
}
bool IsOrdinal(TKLPropKind K) {
    return K == pkInteger || K == pkInt64 || K == pkEnum || K == pkBoolean;
}
}  // namespace

bool KLGetPublishedStr(const TPersistent& Instance, std::string_view Name, UnicodeString& Value) {
    const TKLPropInfo* P = Find(Instance, Name);
    if (!P || P->Kind != pkString || !P->GetString) return false;
    Value = P->GetString(Instance);
    return true;
}

bool KLSetPublishedStr(TPersistent& Instance, std::string_view Name, const UnicodeString& Value) {
    const TKLPropInfo* P = Find(Instance, Name);
    if (!P || P->Kind != pkString || !P->SetString) return false;
    P->SetString(Instance, Value);
    return true;
}

bool KLGetPublishedInt(const TPersistent& Instance, std::string_view Name, int& Value) {
    const TKLPropInfo* P = Find(Instance, Name);
    if (!P || !IsOrdinal(P->Kind) || !P->GetOrdinal) return false;
    Value = int(P->GetOrdinal(Instance));
    return true;
}

bool KLSetPublishedInt(TPersistent& Instance, std::string_view Name, int Value) {
    const TKLPropInfo* P = Find(Instance, Name);
    if (!P || !IsOrdinal(P->Kind) || !P->SetOrdinal) return false;
    P->SetOrdinal(Instance, Value);
    return true;
}

std::string KLDescribePublished(const TPersistent& Instance) {
    std::string Out;
    for (const TKLPropInfo& P : Instance.ClassType()->Properties) {
        std::string V;
        if (IsOrdinal(P.Kind) && P.GetOrdinal) {
            int64_t O = P.GetOrdinal(Instance);
            // An ordinal with no declared default is listed even at 0, while a float without one
            // is compared with 0 and left out when equal.
            if (P.Default && *P.Default == O) continue;
            V = std::to_string(O);
        } else if (P.Kind == pkString && P.GetString) {
            UnicodeString S = P.GetString(Instance);
            if (S.empty()) continue;
            // Encoding keeps the value a single token: "a b" becomes a%20b, so its blank cannot
            // pass for the separator between properties.
            V = KLFEncodeToken(S);
        } else if ((P.Kind == pkSingle || P.Kind == pkDouble || P.Kind == pkExtended) && P.GetFloat) {
            long double F = P.GetFloat(Instance);
            if (F == P.FloatDefault.value_or(0)) continue;
            V = KLFExtendedToStr(F);
        } else {
            continue;
        }
        Out += " " + UnicodeToUTF8(P.Name) + "=" + V;
    }
    return Out;
}
