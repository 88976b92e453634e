//! `Deserialize` for the standard types the tests and the example use.

use std::borrow::{Cow, ToOwned};
use std::collections::{BTreeMap, HashMap};
use std::convert::TryFrom;
use std::fmt;
use std::hash::Hash;
use std::marker::PhantomData;

use crate::de::{Error, MapAccess, SeqAccess, Unexpected, Visitor};
use crate::{Deserialize, Deserializer};

/// A visitor that names what it expects and reads its value with the methods given to
/// `visitor!`.
struct Expecting<T>(&'static str, PhantomData<T>);

/// A visitor type for each target, its `expecting` text, its visit methods, and the
/// `Deserialize` impl that calls the given hint method with it.
macro_rules! visitor {
    (
        $(#[$attr:meta])*
        impl[$($gen:tt)*] $ty:ty $(where [$($wc:tt)*])?, $hint:ident($($arg:expr),*), $expecting:expr;
        $($method:item)*
    ) => {
        $(#[$attr])*
        impl<'de, $($gen)*> Deserialize<'de> for $ty where $($($wc)*)? {
            fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
                deserializer.$hint($($arg,)* Expecting::<$ty>($expecting, PhantomData))
            }
        }

        impl<'de, $($gen)*> Visitor<'de> for Expecting<$ty> where $($($wc)*)? {
            type Value = $ty;
            fn expecting(&self, f: &mut fmt::Formatter) -> fmt::Result {
                f.write_str(self.0)
            }
            $($method)*
        }
    };
}

/// Integers: any integer in range, whatever its width in the data.
macro_rules! integers {
    ($($ty:ident => $hint:ident,)*) => {$(
        visitor! {
            impl[] $ty, $hint(), stringify!($ty);
            fn visit_i64<E: Error>(self, v: i64) -> Result<$ty, E> {
                $ty::try_from(v).map_err(|_| E::invalid_value(Unexpected::Signed(v), &self))
            }
            fn visit_u64<E: Error>(self, v: u64) -> Result<$ty, E> {
                $ty::try_from(v).map_err(|_| E::invalid_value(Unexpected::Unsigned(v), &self))
            }
        }
    )*};
}

integers! {
    i8 => deserialize_i8,
    i16 => deserialize_i16,
    i32 => deserialize_i32,
    i64 => deserialize_i64,
    u8 => deserialize_u8,
    u16 => deserialize_u16,
    u32 => deserialize_u32,
    u64 => deserialize_u64,
}

/// Floats: any number, converted with `as`.
macro_rules! floats {
    ($($ty:ident => $hint:ident,)*) => {$(
        visitor! {
            impl[] $ty, $hint(), stringify!($ty);
            fn visit_f64<E: Error>(self, v: f64) -> Result<$ty, E> {
                Ok(v as $ty)
            }
            fn visit_i64<E: Error>(self, v: i64) -> Result<$ty, E> {
                Ok(v as $ty)
            }
            fn visit_u64<E: Error>(self, v: u64) -> Result<$ty, E> {
                Ok(v as $ty)
            }
        }
    )*};
}

floats! {
    f32 => deserialize_f32,
    f64 => deserialize_f64,
}

visitor! {
    impl[] bool, deserialize_bool(), "a boolean";
    fn visit_bool<E: Error>(self, v: bool) -> Result<bool, E> {
        Ok(v)
    }
}

visitor! {
    impl[] char, deserialize_char(), "a character";
    fn visit_char<E: Error>(self, v: char) -> Result<char, E> {
        Ok(v)
    }
    /// A string of exactly one character is that character.
    fn visit_str<E: Error>(self, v: &str) -> Result<char, E> {
        let mut chars = v.chars();
        match (chars.next(), chars.next()) {
            (Some(c), None) => Ok(c),
            _ => Err(E::invalid_value(Unexpected::Str(v), &self)),
        }
    }
}

visitor! {
    impl[] String, deserialize_string(), "a string";
    fn visit_str<E: Error>(self, v: &str) -> Result<String, E> {
        Ok(v.to_owned())
    }
    fn visit_string<E: Error>(self, v: String) -> Result<String, E> {
        Ok(v)
    }
}

visitor! {
    /// Only text the data lends for `'de` can be borrowed.
    impl['a] &'a str where ['de: 'a], deserialize_str(), "a borrowed string";
    fn visit_borrowed_str<E: Error>(self, v: &'de str) -> Result<&'a str, E> {
        Ok(v)
    }
}

visitor! {
    /// Only bytes or text the data lends for `'de` can be borrowed.
    impl['a] &'a [u8] where ['de: 'a], deserialize_bytes(), "borrowed bytes";
    fn visit_borrowed_bytes<E: Error>(self, v: &'de [u8]) -> Result<&'a [u8], E> {
        Ok(v)
    }
    fn visit_borrowed_str<E: Error>(self, v: &'de str) -> Result<&'a [u8], E> {
        Ok(v.as_bytes())
    }
}

visitor! {
    impl[] (), deserialize_unit(), "unit";
    fn visit_unit<E: Error>(self) -> Result<(), E> {
        Ok(())
    }
}

visitor! {
    impl[T: ?Sized] PhantomData<T>, deserialize_unit_struct("PhantomData"), "unit";
    fn visit_unit<E: Error>(self) -> Result<PhantomData<T>, E> {
        Ok(PhantomData)
    }
}

visitor! {
    /// An absent value (`None`, or a unit) or a present one.
    impl[T: Deserialize<'de>] Option<T>, deserialize_option(), "an option";
    fn visit_none<E: Error>(self) -> Result<Option<T>, E> {
        Ok(None)
    }
    fn visit_unit<E: Error>(self) -> Result<Option<T>, E> {
        Ok(None)
    }
    fn visit_some<D: Deserializer<'de>>(self, d: D) -> Result<Option<T>, D::Error> {
        T::deserialize(d).map(Some)
    }
}

visitor! {
    impl[T: Deserialize<'de>] Vec<T>, deserialize_seq(), "a sequence";
    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<Vec<T>, A::Error> {
        let mut items = Vec::new();
        while let Some(item) = seq.next_element()? {
            items.push(item);
        }
        Ok(items)
    }
}

/// Maps: every entry in the order read; a repeated key keeps its last value.
macro_rules! maps {
    ($($map:ident: $($bound:path),*;)*) => {$(
        visitor! {
            impl[K: Deserialize<'de> $(+ $bound)*, V: Deserialize<'de>] $map<K, V>,
                deserialize_map(), "a map";
            fn visit_map<A: MapAccess<'de>>(self, mut map: A) -> Result<$map<K, V>, A::Error> {
                let mut out = $map::new();
                while let Some(key) = map.next_key()? {
                    out.insert(key, map.next_value()?);
                }
                Ok(out)
            }
        }
    )*};
}

maps! {
    BTreeMap: Ord;
    HashMap: Eq, Hash;
}

/// Arrays and tuples: a sequence of exactly their length.
impl<'de, T: Deserialize<'de>, const N: usize> Deserialize<'de> for [T; N] {
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        struct Array<T, const N: usize>(PhantomData<T>);

        impl<'de, T: Deserialize<'de>, const N: usize> Visitor<'de> for Array<T, N> {
            type Value = [T; N];
            fn expecting(&self, f: &mut fmt::Formatter) -> fmt::Result {
                write!(f, "an array of {} elements", N)
            }
            fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<[T; N], A::Error> {
                let mut items = Vec::with_capacity(N);
                while items.len() < N {
                    match seq.next_element()? {
                        Some(item) => items.push(item),
                        None => return Err(Error::invalid_length(items.len(), &self)),
                    }
                }
                Ok(<[T; N]>::try_from(items).unwrap_or_else(|_| unreachable!()))
            }
        }

        deserializer.deserialize_tuple(N, Array(PhantomData))
    }
}

macro_rules! tuples {
    ($($len:literal => ($($name:ident),*),)*) => {$(
        impl<'de, $($name: Deserialize<'de>),*> Deserialize<'de> for ($($name,)*) {
            fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
                struct Tuple<$($name),*>(PhantomData<($($name,)*)>);

                impl<'de, $($name: Deserialize<'de>),*> Visitor<'de> for Tuple<$($name),*> {
                    type Value = ($($name,)*);
                    fn expecting(&self, f: &mut fmt::Formatter) -> fmt::Result {
                        write!(f, "a tuple of {} elements", $len)
                    }
                    #[allow(non_snake_case)]
                    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A)
                        -> Result<Self::Value, A::Error>
                    {
                        let mut read = 0;
                        $(
                            let $name = match seq.next_element()? {
                                Some(item) => item,
                                None => return Err(Error::invalid_length(read, &self)),
                            };
                            read += 1;
                        )*
                        let _ = read;
                        Ok(($($name,)*))
                    }
                }

                deserializer.deserialize_tuple($len, Tuple(PhantomData))
            }
        }
    )*};
}

tuples! {
    1 => (T0),
    2 => (T0, T1),
    3 => (T0, T1, T2),
    4 => (T0, T1, T2, T3),
}

impl<'de, T: Deserialize<'de>> Deserialize<'de> for Box<T> {
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        T::deserialize(deserializer).map(Box::new)
    }
}

/// A `Cow` read this way always owns its value; a field marked `borrow` is read by
/// `private::de::borrow_cow_str` or `borrow_cow_bytes` instead.
impl<'de, 'a, T: ?Sized + ToOwned> Deserialize<'de> for Cow<'a, T>
where
    T::Owned: Deserialize<'de>,
{
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        T::Owned::deserialize(deserializer).map(Cow::Owned)
    }
}
