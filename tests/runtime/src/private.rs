//! Helpers that only the derived code calls.

pub mod de;

pub mod ser {
    use crate::ser::{Error, Impossible, SerializeMap, SerializeStruct};
    use crate::{Serialize, Serializer};

    /// Gives a field reference the field's declared type, so that a remote derive's getter must
    /// return that type.
    pub fn constrain<T: ?Sized>(t: &T) -> &T {
        t
    }

    /// Writes the value of an internally tagged newtype variant with the entry `tag` =
    /// `variant_name` first. Only values written as a struct, a map or a unit can carry the tag;
    /// `type_ident` and `variant_ident` name the variant in the error for any other value.
    pub fn serialize_tagged_newtype<S, T>(
        serializer: S,
        type_ident: &'static str,
        variant_ident: &'static str,
        tag: &'static str,
        variant_name: &'static str,
        value: &T,
    ) -> Result<S::Ok, S::Error>
    where
        S: Serializer,
        T: ?Sized + Serialize,
    {
        value.serialize(TaggedSerializer {
            type_ident,
            variant_ident,
            tag,
            variant_name,
            delegate: serializer,
        })
    }

    struct TaggedSerializer<S> {
        type_ident: &'static str,
        variant_ident: &'static str,
        tag: &'static str,
        variant_name: &'static str,
        delegate: S,
    }

    impl<S: Serializer> TaggedSerializer<S> {
        fn cannot(&self, what: &str) -> S::Error {
            S::Error::custom(format!(
                "cannot serialize tagged newtype variant {}::{} containing {}",
                self.type_ident, self.variant_ident, what
            ))
        }

        fn tag_only(self, name: &'static str) -> Result<S::Ok, S::Error> {
            let mut state = self.delegate.serialize_struct(name, 1)?;
            state.serialize_field(self.tag, self.variant_name)?;
            state.end()
        }
    }

    /// The methods of a serializer that refuses every value of these kinds, each with the error
    /// `self.$cannot("<kind>")`.
    macro_rules! refuse {
        ($cannot:ident; $ok:ty, $err:ty) => {
            refuse! {
                @table $cannot; $err;
                serialize_bool(bool) -> $ok, "a bool";
                serialize_i8(i8) -> $ok, "an i8";
                serialize_i16(i16) -> $ok, "an i16";
                serialize_i32(i32) -> $ok, "an i32";
                serialize_i64(i64) -> $ok, "an i64";
                serialize_u8(u8) -> $ok, "a u8";
                serialize_u16(u16) -> $ok, "a u16";
                serialize_u32(u32) -> $ok, "a u32";
                serialize_u64(u64) -> $ok, "a u64";
                serialize_f64(f64) -> $ok, "an f64";
                serialize_char(char) -> $ok, "a char";
                serialize_str(&str) -> $ok, "a string";
                serialize_unit_variant(&'static str, u32, &'static str) -> $ok, "a unit variant";
                serialize_newtype_variant<T>(&'static str, u32, &'static str, &T) -> $ok,
                    "a newtype variant";
                serialize_tuple(usize) -> Self::SerializeTuple, "a tuple";
                serialize_tuple_struct(&'static str, usize) -> Self::SerializeTupleStruct,
                    "a tuple struct";
                serialize_tuple_variant(&'static str, u32, &'static str, usize)
                    -> Self::SerializeTupleVariant, "a tuple variant";
                serialize_struct_variant(&'static str, u32, &'static str, usize)
                    -> Self::SerializeStructVariant, "a struct variant";
            }
        };
        (@table $cannot:ident; $err:ty; $(
            $method:ident $(<$value:ident>)? ($($arg:ty),*) -> $ret:ty, $what:expr;
        )*) => {
            $(fn $method $(<$value: ?Sized + Serialize>)? (
                self,
                $(_: $arg),*
            ) -> Result<$ret, $err> {
                Err(self.$cannot($what))
            })*
        };
    }

    impl<S: Serializer> Serializer for TaggedSerializer<S> {
        type Ok = S::Ok;
        type Error = S::Error;
        type SerializeTuple = Impossible<S::Ok, S::Error>;
        type SerializeTupleStruct = Impossible<S::Ok, S::Error>;
        type SerializeTupleVariant = Impossible<S::Ok, S::Error>;
        type SerializeMap = S::SerializeMap;
        type SerializeStruct = S::SerializeStruct;
        type SerializeStructVariant = Impossible<S::Ok, S::Error>;

        refuse!(cannot; S::Ok, S::Error);

        fn serialize_none(self) -> Result<S::Ok, S::Error> {
            Err(self.cannot("an absent optional value"))
        }
        fn serialize_some<T: ?Sized + Serialize>(self, _: &T) -> Result<S::Ok, S::Error> {
            Err(self.cannot("an optional value"))
        }
        fn serialize_unit(self) -> Result<S::Ok, S::Error> {
            let name = self.type_ident;
            self.tag_only(name)
        }
        fn serialize_unit_struct(self, name: &'static str) -> Result<S::Ok, S::Error> {
            self.tag_only(name)
        }
        fn serialize_newtype_struct<T: ?Sized + Serialize>(
            self,
            _: &'static str,
            value: &T,
        ) -> Result<S::Ok, S::Error> {
            value.serialize(self)
        }
        fn serialize_map(self, len: Option<usize>) -> Result<S::SerializeMap, S::Error> {
            let mut state = self.delegate.serialize_map(len.map(|len| len + 1))?;
            state.serialize_entry(self.tag, self.variant_name)?;
            Ok(state)
        }
        fn serialize_struct(
            self,
            name: &'static str,
            len: usize,
        ) -> Result<S::SerializeStruct, S::Error> {
            let mut state = self.delegate.serialize_struct(name, len + 1)?;
            state.serialize_field(self.tag, self.variant_name)?;
            Ok(state)
        }
    }

    /// The serializer a flattened field writes into: its entries go into the enclosing map
    /// state, so its error is that map's error.
    pub struct FlatMapSerializer<'a, M: 'a>(pub &'a mut M);

    impl<'a, M: SerializeMap + 'a> FlatMapSerializer<'a, M> {
        fn cannot(&self, what: &str) -> M::Error {
            M::Error::custom(format!("can only flatten structs and maps, not {}", what))
        }
    }

    impl<'a, M: SerializeMap + 'a> Serializer for FlatMapSerializer<'a, M> {
        type Ok = ();
        type Error = M::Error;
        type SerializeTuple = Impossible<(), M::Error>;
        type SerializeTupleStruct = Impossible<(), M::Error>;
        type SerializeTupleVariant = Impossible<(), M::Error>;
        type SerializeMap = FlatMapState<'a, M>;
        type SerializeStruct = FlatMapState<'a, M>;
        type SerializeStructVariant = Impossible<(), M::Error>;

        refuse!(cannot; (), M::Error);

        // Nothing, or a wrapper around something, adds its content's entries (or none).
        fn serialize_none(self) -> Result<(), M::Error> {
            Ok(())
        }
        fn serialize_some<T: ?Sized + Serialize>(self, value: &T) -> Result<(), M::Error> {
            value.serialize(self)
        }
        fn serialize_unit(self) -> Result<(), M::Error> {
            Ok(())
        }
        fn serialize_unit_struct(self, _: &'static str) -> Result<(), M::Error> {
            Ok(())
        }
        fn serialize_newtype_struct<T: ?Sized + Serialize>(
            self,
            _: &'static str,
            value: &T,
        ) -> Result<(), M::Error> {
            value.serialize(self)
        }
        fn serialize_map(self, _: Option<usize>) -> Result<FlatMapState<'a, M>, M::Error> {
            Ok(FlatMapState(self.0))
        }
        fn serialize_struct(
            self,
            _: &'static str,
            _: usize,
        ) -> Result<FlatMapState<'a, M>, M::Error> {
            Ok(FlatMapState(self.0))
        }
    }

    /// A flattened struct's or map's state: every part becomes an entry of the enclosing map,
    /// and `end` writes nothing, as the enclosing map is ended by its owner.
    pub struct FlatMapState<'a, M: 'a>(&'a mut M);

    impl<'a, M: SerializeMap + 'a> SerializeMap for FlatMapState<'a, M> {
        type Ok = ();
        type Error = M::Error;
        fn serialize_entry<K: ?Sized + Serialize, V: ?Sized + Serialize>(
            &mut self,
            key: &K,
            value: &V,
        ) -> Result<(), M::Error> {
            self.0.serialize_entry(key, value)
        }
        fn end(self) -> Result<(), M::Error> {
            Ok(())
        }
    }

    impl<'a, M: SerializeMap + 'a> SerializeStruct for FlatMapState<'a, M> {
        type Ok = ();
        type Error = M::Error;
        fn serialize_field<T: ?Sized + Serialize>(
            &mut self,
            key: &'static str,
            value: &T,
        ) -> Result<(), M::Error> {
            self.0.serialize_entry(key, value)
        }
        fn end(self) -> Result<(), M::Error> {
            Ok(())
        }
    }
}
