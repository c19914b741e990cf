#ifndef TAGMANAGER_H
#define TAGMANAGER_H

// The project's list of tags.
class TagManager
{
public:
    TagManager() = default;
};

#endif
