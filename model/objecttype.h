#ifndef OBJECTTYPE_H
#define OBJECTTYPE_H

// Kinds of object definitions, counted from the graphics scene's first user item type.
enum ObjectType : int {
    NoObjectType = 0x10000,
    BoneObjectType = 0x10001,
    SpriteObjectType = 0x10002,
    BoxObjectType = 0x10003,
    PointObjectType = 0x10004,
    SubEntityObjectType = 0x10005,
    SoundObjectType = 0x10006,
    GuideSpriteObjectType = 0x1000a,
    GuideLineObjectType = 0x1000b,
    GuideBoxObjectType = 0x1000c,
    EventObjectType = 0x1000d,
    SkinObjectType = 0x1000e
};

#endif
