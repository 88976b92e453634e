//! Helpers that only the derived code calls.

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
            fn serialize_bool(self, _: bool) -> Result<$ok, $err> {
                Err(self.$cannot("a bool"))
            }
            fn serialize_i8(self, _: i8) -> Result<$ok, $err> {
                Err(self.$cannot("an i8"))
            }
            fn serialize_i16(self, _: i16) -> Result<$ok, $err> {
                Err(self.$cannot("an i16"))
            }
            fn serialize_i32(self, _: i32) -> Result<$ok, $err> {
                Err(self.$cannot("an i32"))
            }
            fn serialize_i64(self, _: i64) -> Result<$ok, $err> {
                Err(self.$cannot("an i64"))
            }
            fn serialize_u8(self, _: u8) -> Result<$ok, $err> {
                Err(self.$cannot("a u8"))
            }
            fn serialize_u16(self, _: u16) -> Result<$ok, $err> {
                Err(self.$cannot("a u16"))
            }
            fn serialize_u32(self, _: u32) -> Result<$ok, $err> {
                Err(self.$cannot("a u32"))
            }
            fn serialize_u64(self, _: u64) -> Result<$ok, $err> {
                Err(self.$cannot("a u64"))
            }
            fn serialize_f64(self, _: f64) -> Result<$ok, $err> {
                Err(self.$cannot("an f64"))
            }
            fn serialize_char(self, _: char) -> Result<$ok, $err> {
                Err(self.$cannot("a char"))
            }
            fn serialize_str(self, _: &str) -> Result<$ok, $err> {
                Err(self.$cannot("a string"))
            }
            fn serialize_unit_variant(
                self,
                _: &'static str,
                _: u32,
                _: &'static str,
            ) -> Result<$ok, $err> {
                Err(self.$cannot("a unit variant"))
            }
            fn serialize_newtype_variant<T: ?Sized + Serialize>(
                self,
                _: &'static str,
                _: u32,
                _: &'static str,
                _: &T,
            ) -> Result<$ok, $err> {
                Err(self.$cannot("a newtype variant"))
            }
            fn serialize_tuple(self, _: usize) -> Result<Self::SerializeTuple, $err> {
                Err(self.$cannot("a tuple"))
            }
            fn serialize_tuple_struct(
                self,
                _: &'static str,
                _: usize,
            ) -> Result<Self::SerializeTupleStruct, $err> {
                Err(self.$cannot("a tuple struct"))
            }
            fn serialize_tuple_variant(
                self,
                _: &'static str,
                _: u32,
                _: &'static str,
                _: usize,
            ) -> Result<Self::SerializeTupleVariant, $err> {
                Err(self.$cannot("a tuple variant"))
            }
            fn serialize_struct_variant(
                self,
                _: &'static str,
                _: u32,
                _: &'static str,
                _: usize,
            ) -> Result<Self::SerializeStructVariant, $err> {
                Err(self.$cannot("a struct variant"))
            }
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
