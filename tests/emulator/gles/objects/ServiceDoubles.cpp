// What the object-kind tests read of the messages the library posts; the
// format predicates are the library's own.
#include "ObjectTestContext.h"

namespace gles {
namespace test {

std::vector<PostedMessage>& postedMessages()
{
    static std::vector<PostedMessage> messages;
    return messages;
}

std::vector<khrdebug::MessageId> postedIds()
{
    std::vector<khrdebug::MessageId> ids;
    for (const PostedMessage& message : postedMessages()) {
        ids.push_back(message.id);
    }
    return ids;
}

} // namespace test

} // namespace gles
