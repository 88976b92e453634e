//! The compound states a [`Serializer`](crate::Serializer) hands out, and the error trait.

use std::fmt::{Debug, Display};

use crate::Serialize;

/// The error of a format. `custom` is how a value reports a failure of its own.
pub trait Error: Sized + Debug + Display {
    fn custom<T: Display>(msg: T) -> Self;
}

/// The compound state of a serializer that has none of that kind: it cannot be built, so its
/// methods are never called.
pub struct Impossible<Ok, E> {
    never: Never,
    marker: std::marker::PhantomData<(Ok, E)>,
}

enum Never {}

impl<Ok, E> Impossible<Ok, E> {
    fn unreachable(&self) -> ! {
        let _ = self.marker;
        match self.never {}
    }
}

/// The tuple-like states, which take their values by position: each trait, and the
/// `Impossible` impl of it.
macro_rules! positional {
    ($($trait:ident :: $method:ident;)*) => {$(
        pub trait $trait {
            type Ok;
            type Error: Error;
            fn $method<T: ?Sized + Serialize>(&mut self, value: &T) -> Result<(), Self::Error>;
            fn end(self) -> Result<Self::Ok, Self::Error>;
        }

        impl<Ok, E: Error> $trait for Impossible<Ok, E> {
            type Ok = Ok;
            type Error = E;
            fn $method<T: ?Sized + Serialize>(&mut self, _: &T) -> Result<(), E> {
                self.unreachable()
            }
            fn end(self) -> Result<Ok, E> {
                self.unreachable()
            }
        }
    )*};
}

positional! {
    SerializeTuple::serialize_element;
    SerializeTupleStruct::serialize_field;
    SerializeTupleVariant::serialize_field;
}

/// The struct-like states, which take their values by key: each trait, and the `Impossible`
/// impl of it.
macro_rules! keyed {
    ($($trait:ident;)*) => {$(
        pub trait $trait {
            type Ok;
            type Error: Error;
            fn serialize_field<T: ?Sized + Serialize>(
                &mut self,
                key: &'static str,
                value: &T,
            ) -> Result<(), Self::Error>;
            /// Told about a field whose `skip_serializing_if` predicate held, so that a format
            /// with fixed positions can leave a gap.
            fn skip_field(&mut self, key: &'static str) -> Result<(), Self::Error> {
                let _ = key;
                Ok(())
            }
            fn end(self) -> Result<Self::Ok, Self::Error>;
        }

        impl<Ok, E: Error> $trait for Impossible<Ok, E> {
            type Ok = Ok;
            type Error = E;
            fn serialize_field<T: ?Sized + Serialize>(
                &mut self,
                _: &'static str,
                _: &T,
            ) -> Result<(), E> {
                self.unreachable()
            }
            fn end(self) -> Result<Ok, E> {
                self.unreachable()
            }
        }
    )*};
}

keyed! {
    SerializeStruct;
    SerializeStructVariant;
}

pub trait SerializeMap {
    type Ok;
    type Error: Error;
    fn serialize_entry<K: ?Sized + Serialize, V: ?Sized + Serialize>(
        &mut self,
        key: &K,
        value: &V,
    ) -> Result<(), Self::Error>;
    fn end(self) -> Result<Self::Ok, Self::Error>;
}

impl<Ok, E: Error> SerializeMap for Impossible<Ok, E> {
    type Ok = Ok;
    type Error = E;
    fn serialize_entry<K: ?Sized + Serialize, V: ?Sized + Serialize>(
        &mut self,
        _: &K,
        _: &V,
    ) -> Result<(), E> {
        self.unreachable()
    }
    fn end(self) -> Result<Ok, E> {
        self.unreachable()
    }
}
