#ifndef INSTALLABLE_H
#define INSTALLABLE_H

// The answers of one kind (T, an interface whose own virtual functions answer
// neutrally) that the editor installs at start-up; until it does, and after null
// is installed, current() is a neutral T. The caller keeps installed answers alive.
// Each T's own .cpp instantiates this (template class Installable<T>;) and its
// header declares that (extern template), so every library shares one slot.
template <typename T>
class Installable
{
public:
    static T& current();
    static void install(T* answers);
    static bool isInstalled();

private:
    static T* installed;
};

template <typename T>
T* Installable<T>::installed = nullptr;

template <typename T>
T& Installable<T>::current()
{
    // Never destroyed, so a call during shutdown still finds it.
    static T* const neutral = new T;
    return installed ? *installed : *neutral;
}

template <typename T>
void Installable<T>::install(T* answers)
{
    installed = answers;
}

template <typename T>
bool Installable<T>::isInstalled()
{
    return installed != nullptr;
}

#endif
