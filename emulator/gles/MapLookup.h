#pragma once

namespace gles {

// The value stored under a key, or an empty value when the key is absent.
template <typename Map>
typename Map::mapped_type findOrEmpty(const Map& map, const typename Map::key_type& key)
{
    auto it = map.find(key);
    return it == map.end() ? typename Map::mapped_type() : it->second;
}

} // namespace gles
