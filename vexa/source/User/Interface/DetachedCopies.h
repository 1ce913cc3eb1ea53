// The copies of camera-attribute values that callers made and have not yet added to an attribute.
#pragma once

/// Their registry: built before the module's first event, destroyed after its last with the copies still in it.
void BuildDetachedCopies();
void DestroyDetachedCopies();
