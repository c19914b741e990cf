#ifndef DEFAULTPIVOTCOMMANDS_H
#define DEFAULTPIVOTCOMMANDS_H

class DisplayInfo;
class File;
class ObjectGraphicsProxy;

// The two pivot commands of the transform box for its one selected sprite or
// box, each one undo step: the item's key at the current time takes the
// default pivot without the image moving, or the item's pivot becomes the
// default of its image file (or box object) with every key keeping its place.
// canvasInfo is the item's transform on the canvas as the box holds it.
class DefaultPivotCommands
{
public:
    // Whether the commands apply to the item: not a bone, with a timeline and an instance.
    static bool applies(ObjectGraphicsProxy* item);
    static void useDefaultPivot(ObjectGraphicsProxy* item, const DisplayInfo& canvasInfo);
    static void overwriteDefaultPivot(ObjectGraphicsProxy* item, const DisplayInfo& canvasInfo);

private:
    // The file's default pivot becomes (x, y) in a job; the item's own key follows at its end.
    static void overwriteFilePivot(ObjectGraphicsProxy* item, const DisplayInfo& canvasInfo, File* file, double x,
                                   double y);
};

#endif
