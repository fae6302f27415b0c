#pragma once
// A failure that concerns one resource (a buffer lock, a load). It keeps a pointer to
// the resource for whoever handles it; the pointer is only valid while the resource
// lives, which is not guaranteed once the exception has left the resource's own code.

#include "core/debug/Exception.h"

namespace Korvane::Resources
{

class Resource;

class ResourceException : public Debug::Exception
{
public:
    ResourceException(Resource* resource, std::u16string message, const char* file = NoFileInfo,
                      std::int32_t line = 0)
        : Debug::Exception(std::move(message), file, line), resource(resource)
    {
    }
    ResourceException(Resource* resource, std::u16string message, Debug::Exception* inner,
                      const char* file = NoFileInfo, std::int32_t line = 0)
        : Debug::Exception(std::move(message), inner, file, line), resource(resource)
    {
    }

    const char* TypeName() const override { return "Resource Exception"; }
    Debug::Exception* Copy() const override
    {
        return new ResourceException(resource, GetMessage(), Inner() ? Inner()->Copy() : nullptr,
                                     GetFile(), GetLine());
    }
    Resource* GetResource() const { return resource; }

private:
    Resource* resource;
};

} // namespace Korvane::Resources
