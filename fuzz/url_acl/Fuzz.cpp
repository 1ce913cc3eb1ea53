// Sarvo URLs as a client names an item, host patterns as an access list holds them, and the byte records of access
// lists and access tokens as the store and the authentication exchange carry them.
#include "fuzz/Input.h"

#include "qv/bxl/Exception.h"
#include "qv/bxl/SarvoURL.h"
#include "qv/security/ACL.h"
#include "qv/security/AccessToken.h"

#include <vector>

using namespace qv;

namespace {

// The values are the remainders that the entry point switches on, so kSelectorCount has to stay
// last: it is the divisor. A selector of 6 leaves 2 and runs kAccessList.
enum Selector : uint8_t
{
    kUrl,
    kHostPatterns,
    kAccessList,
    kAccessToken,
    kSelectorCount,
};

// Parses the text, prints it and parses the print. The last check compares the two prints, not the
// print with the input, so an input may be spelled otherwise than the printer writes it.
void Url(std::span<const uint8_t> input)
{
    std::u16string text = fuzz::Utf16(input);
    // The parser reads up to the first zero, as a C string; so does the validity check.
    text = text.substr(0, text.find(u'\0'));
    const bxl::WideString wide{std::u16string_view(text)};
    const bool valid = bxl::SarvoURL::isValid(wide);
    // Set between the constructor and toString, so that the validity check also covers a URL that
    // parses but throws while it is printed.
    bool parsed = false;
    bxl::WideString printed;
    try {
        const bxl::SarvoURL url(wide);
        parsed = true;
        printed = url.toString();
    } catch (const bxl::exception::Exception&) {
    }
    // The grammar takes an empty quoted name that no element can hold, so only this way round.
    fuzz::Check(valid || !parsed, "what parses is valid");
    if (!parsed)
        return;
    // What the printer writes is a URL again, and prints the same.
    try {
        const bxl::SarvoURL again(printed);
        fuzz::Check(again.toString() == printed, "a printed URL prints the same once parsed again");
    } catch (const bxl::exception::Exception&) {
        fuzz::Fail("a printed URL parses again");
    }
}

// The first zero unit parts the pattern from the subject. Without one, split is npos, so substr
// takes the whole text as the pattern and the subject is empty. The answers are dropped; only the
// calls matter here.
void HostPatterns(std::span<const uint8_t> input)
{
    const std::u16string text = fuzz::Utf16(input);
    const size_t split = text.find(u'\0');
    const bxl::WideString pattern{std::u16string_view(text).substr(0, split)};
    const bxl::WideString subject{split == std::u16string::npos ? std::u16string_view()
                                                                : std::u16string_view(text).substr(split + 1)};
    security::ACL::containsWildcard(pattern);
    security::ACL::isValidIPAddress(subject);
    security::ACL::isValidHostName(subject);
    // Each matcher sees only patterns that its own test accepts.
    if (security::ACL::isIPPattern(pattern))
        security::ACL::matchesIPPattern(pattern, subject);
    if (security::ACL::isHostPattern(pattern))
        security::ACL::matchesHostPattern(pattern, subject);
}

// Works for any record with serializationSize and a serialize that moves the cursor past what it
// wrote. A cursor short of the end would leave zero bytes that count as part of the record.
template <typename Record>
std::vector<unsigned char> Serialized(const Record& record)
{
    std::vector<unsigned char> bytes(record.serializationSize());
    unsigned char* cursor = bytes.data();
    record.serialize(cursor, bytes.data() + bytes.size());
    fuzz::Check(cursor == bytes.data() + bytes.size(), "a record fills the size it announces");
    return bytes;
}

// The constructor moves the cursor past what it reads, so trailing input is allowed and only an
// overrun fails the check. An exception means refused bytes, an ordinary end. The round trip
// starts from the list, so the input need not be in the form that serialize writes.
void AccessList(std::span<const uint8_t> input)
{
    const unsigned char* cursor = input.data();
    try {
        const security::ACL list(cursor, input.data() + input.size());
        fuzz::Check(cursor <= input.data() + input.size(), "reading stays inside the record");
        const std::vector<unsigned char> bytes = Serialized(list);
        const unsigned char* again = bytes.data();
        const security::ACL copy(again, bytes.data() + bytes.size());
        fuzz::Check(copy == list, "a written list reads back as itself");
        list.getAccess();
    } catch (const bxl::exception::Exception&) {
    }
}

// Goes the same way as AccessList, but compares the user name, the user ID and the number of
// parent groups, not the groups themselves.
void Token(std::span<const uint8_t> input)
{
    const unsigned char* cursor = input.data();
    try {
        const bxl::SmartPtr<security::AccessToken> token(
            new security::AccessToken(cursor, input.data() + input.size()));
        fuzz::Check(cursor <= input.data() + input.size(), "reading stays inside the record");
        const std::vector<unsigned char> bytes = Serialized(*token);
        const unsigned char* again = bytes.data();
        const bxl::SmartPtr<security::AccessToken> copy(new security::AccessToken(again, bytes.data() + bytes.size()));
        fuzz::Check(copy->getUserName() == token->getUserName() && copy->getUserID() == token->getUserID() &&
                        copy->getParentGroups().size() == token->getParentGroups().size(),
                    "a written token reads back as itself");
        token->isNobody();
    } catch (const bxl::exception::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> input(data, size);
    // Remainders 0 to 3 all have a case, so the switch needs no default.
    switch (fuzz::TakeSelector(input) % kSelectorCount) {
    case kUrl: Url(input); break;
    case kHostPatterns: HostPatterns(input); break;
    case kAccessList: AccessList(input); break;
    case kAccessToken: Token(input); break;
    }
    return 0;
}
